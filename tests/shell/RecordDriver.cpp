// quorrinrecorddriver: a Qt plugin that the start-up test loads into the real quorrin program, where it
// stands in for the clerk (tests/support/ProgramDriver.h): it logs in, opens 员工信息 from the menu and
// adds one employee through the window's own boxes and buttons.
//
// Besides the driver's own lines it tells the test, one line each, on standard output:
//
//     saving CODE        the row is typed and 保存 is about to be clicked
//
//     QUORRIN_DRIVER_ROW                             the row to add: object name=value pairs, ";" between

#include "ProgramDriver.h"

#include <QGenericPlugin>

namespace {

using quorrin::test::ProgramDriver;

class RecordDriver final : public ProgramDriver {
public:
    RecordDriver() : ProgramDriver(QStringLiteral("mnuAddRecord"), QStringLiteral("FrmRecord")) {}

private:
    void work(QWidget& window) override {
        if (saved_)
            return;
        saved_ = true;
        click(window, QStringLiteral("CmdAdd"));
        QString code;
        for (const QString& pair : qEnvironmentVariable("QUORRIN_DRIVER_ROW").split(u';')) {
            const QString name = pair.section(u'=', 0, 0);
            const QString value = pair.section(u'=', 1);
            typeInto(window, name, value);
            if (name == QLatin1String("TxtCode"))
                code = value;
        }
        say("saving " + code.toUtf8());
        click(window, QStringLiteral("CmdSave"));
    }

    bool saved_ = false;
};

class DriverPlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "RecordDriver.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return quorrin::test::createDriver<RecordDriver>(key, "quorrinrecorddriver");
    }
};

} // namespace

#include "RecordDriver.moc"
