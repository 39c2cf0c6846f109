#pragma once

#include <QDialog>

class QLineEdit;

namespace quorrin::app {

// Asks for an administrator's name and password before a restore, with the fields of the login.
class AdministratorDialog final : public QDialog {
    Q_OBJECT

public:
    explicit AdministratorDialog(QWidget* parent);

    QString name() const;
    QString password() const;

private:
    QLineEdit* name_;
    QLineEdit* password_;
};

} // namespace quorrin::app
