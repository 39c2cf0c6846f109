#pragma once

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;

namespace quorrin::app {

// "数据库服务器口令": asks at start for the password of the database server, without echo. What was
// typed is handed out once, by takePassword(), and the field is emptied; the dialog neither shows,
// logs nor keeps it.
class ServerPasswordDialog final : public QDialog {
    Q_OBJECT

public:
    // `server` says which server asks (its conninfo, which holds no password); `refusal`, when not
    // empty, is why the last password was not taken.
    ServerPasswordDialog(const QString& server, const QString& refusal, QWidget* parent = nullptr);

    QByteArray takePassword();

private:
    QLineEdit* password_;
};

} // namespace quorrin::app
