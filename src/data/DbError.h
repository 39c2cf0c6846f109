#pragma once

#include "data/Error.h"

#include <QString>
#include <cstdint>

namespace quorrin::data {

// Error numbers as the windows see them: signed 32-bit HRESULT-style codes.
namespace ErrorNumber {
inline constexpr std::int32_t ConstraintViolation = -2147217887; // 0x80040E21: a table rule refused the row
inline constexpr std::int32_t Unspecified = -2147467259;         // 0x80004005
inline constexpr std::int32_t FileNotFound = -2147024894;        // 0x80070002
inline constexpr std::int32_t AccessDenied = -2147024891;        // 0x80070005: file or folder not writable
inline constexpr std::int32_t DiskFull = -2147024784;            // 0x80070070
inline constexpr std::int32_t DatabaseLocked = -2147217871;  // 0x80040E31: timeout while waiting for a lock
inline constexpr std::int32_t NotADatabase = -2147217843;    // 0x80040E4D
inline constexpr std::int32_t NoSuchTable = -2147217865;     // 0x80040E37
inline constexpr std::int32_t BadStatement = -2147217900;    // 0x80040E14
inline constexpr std::int32_t NoSuchField = -2146825023;     // 0x800A0CC1
inline constexpr std::int32_t NoCurrentRecord = -2146825267; // 0x800A0BCD
inline constexpr std::int32_t ObjectClosed = -2146824584;    // 0x800A0E78
inline constexpr std::int32_t ObjectOpen = -2146824583;      // 0x800A0E79
inline constexpr std::int32_t ReadOnlySource = -2146825037;  // 0x800A0CB3
inline constexpr std::int32_t InvalidBookmark = -2146825287; // 0x800A0BB9
// 0x80040E38: the row no longer holds the values it was read with (changed or deleted elsewhere).
inline constexpr std::int32_t ChangedElsewhere = -2147217864;
// 0x800703EE: the file at the database's path is no longer the one that was opened.
inline constexpr std::int32_t FileReplaced = -2147023890;
// 0x80020005: the text names no value of the field's type (a date field given no date).
inline constexpr std::int32_t TypeMismatch = -2147352571;
// 0x80040E4E: the database server asks for a password and none was given: ask the user for one.
inline constexpr std::int32_t PasswordRequired = -2147217842;
// 0x8007052E: the database server refused the user name or password given.
inline constexpr std::int32_t PasswordRefused = -2147023570;
// 0x800704C9: the database server cannot be reached, or the connection to it was lost.
inline constexpr std::int32_t ServerUnavailable = -2147023671;
} // namespace ErrorNumber

// The one error type of the data layer: a number the windows may test, and a Chinese description
// that can be shown to the user as it stands.
class DbError : public Error {
public:
    DbError(std::int32_t number, const QString& description);

    std::int32_t number() const noexcept { return number_; }
    bool isConstraintViolation() const noexcept { return number_ == ErrorNumber::ConstraintViolation; }
    // The file was locked, read-only or full, or the server out of reach: the same write may succeed once
    // that passes.
    bool isRetryable() const noexcept {
        return number_ == ErrorNumber::DatabaseLocked || number_ == ErrorNumber::AccessDenied ||
               number_ == ErrorNumber::DiskFull || number_ == ErrorNumber::ServerUnavailable;
    }

    // An update or delete found the row changed or deleted since it was read: nothing was written, and
    // the change stays pending.
    bool isChangedElsewhere() const noexcept { return number_ == ErrorNumber::ChangedElsewhere; }
    // The file was moved, deleted, replaced or truncated under the program: nothing was written, and
    // no write can succeed until the program is started again.
    bool isFileReplaced() const noexcept { return number_ == ErrorNumber::FileReplaced; }
    // The server wants a password that was not given: the caller may ask the user and connect again.
    bool isPasswordRequired() const noexcept { return number_ == ErrorNumber::PasswordRequired; }

private:
    std::int32_t number_;
};

} // namespace quorrin::data
