#pragma once

#include <QString>
#include <stdexcept>

namespace quorrin {

// The base of every error the program reports to the user: the data layer's and the export's. It
// carries a Chinese sentence that can be shown as it stands; what() holds the same text in UTF-8. It
// lives at the bottom of the tree so that every layer can derive from it and a window can catch one
// type.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& description);

    const QString& description() const noexcept { return description_; }

private:
    QString description_;
};

} // namespace quorrin
