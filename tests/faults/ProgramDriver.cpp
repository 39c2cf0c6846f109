// quorrinfaultdriver: a Qt plugin that the fault cases load into the real quorrin program, where it
// stands in for the clerk's hands (tests/support/ProgramDriver.h): it logs in, opens 添加员工评价 from
// the menu, and saves one evaluation after another through the window's own buttons. Optionally it
// runs 数据库备份 from the menu after a number of saves. The case kills the program when it likes.
//
// Besides the driver's own lines it tells the case, one line each, on standard output:
//
//     saving CODE        the code is typed and 保存 is about to be clicked
//     backing up         数据库备份 is about to be chosen
//
//     QUORRIN_DRIVER_FIRST                           the number of the first code ("E" and the number)
//     QUORRIN_DRIVER_BACKUP_AFTER                    saves before the backup; none when unset

#include "ProgramDriver.h"

#include <QAction>
#include <QGenericPlugin>

namespace {

using quorrin::test::ProgramDriver;

class EvaluationDriver final : public ProgramDriver {
public:
    EvaluationDriver() : ProgramDriver(QStringLiteral("mnuAddComment"), QStringLiteral("FrmWorkComment")) {
        first_ = qEnvironmentVariableIntValue("QUORRIN_DRIVER_FIRST");
        bool set = false;
        backupAfter_ = qEnvironmentVariableIntValue("QUORRIN_DRIVER_BACKUP_AFTER", &set);
        if (!set)
            backupAfter_ = -1;
    }

private:
    void work(QWidget& window) override {
        if (saves_ == backupAfter_ && !backedUp_) {
            if (auto* backup = findAnywhere<QAction>(QStringLiteral("数据库备份"))) {
                say("backing up");
                backedUp_ = true;
                backup->trigger();
            }
            return;
        }
        click(window, QStringLiteral("CmdAdd"));
        const QString code = QStringLiteral("E%1").arg(first_ + saves_);
        typeInto(window, QStringLiteral("CmbCode"), code);
        say("saving " + code.toUtf8());
        ++saves_;
        click(window, QStringLiteral("CmdSave"));
    }

    bool backedUp_ = false;
    int first_ = 0;
    int saves_ = 0;
    int backupAfter_ = -1;
};

class DriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ProgramDriver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return quorrin::test::createDriver<EvaluationDriver>(key, "quorrinfaultdriver");
    }
};

} // namespace

#include "ProgramDriver.moc"
