// Any text as a source, and any text as a bound condition value, against a real file: the open
// either succeeds or raises the data layer's error, and the file's rows never change.
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Schema.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace quorrin::data;

namespace {
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<Connection> connection;
    Fixture() {
        QDir(dir.path()).mkpath(QStringLiteral("DateBase"));
        const QString file = dir.path() + QStringLiteral("/DateBase/DateBase.mdb");
        Schema::createDatabaseFile(file);
        connection = std::make_shared<Connection>(ConnectionString::forApplicationFolder(dir.path()));
        connection->open();
        Recordset titles;
        titles.open(Source::table(QStringLiteral("员工职务")), connection);
        for (const char* title : {"柜员", "o'brien", "%_;--"}) {
            titles.addNew();
            titles.setValue(0, Value(QString::fromUtf8(title)));
            titles.update();
        }
    }
    long titleCount() {
        Recordset all;
        all.open(Source::table(QStringLiteral("员工职务")), connection);
        return all.recordCount();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (auto location : {CursorLocation::Client, CursorLocation::Server}) {
        Recordset byText;
        byText.setCursorLocation(location);
        try {
            byText.open(Source::fromText(text), fixture.connection);
        } catch (const DbError&) {
        }
        Recordset byValue;
        byValue.setCursorLocation(location);
        byValue.open(Source::table(QStringLiteral("员工职务"))
                         .where(Condition::equal(QStringLiteral("员工职务"), Value(text))),
                     fixture.connection);
        // A bound value matches only a stored value equal to it (ignoring letter case).
        for (long row = 0; row < byValue.recordCount(); ++row)
            if (byValue.cellAt(row, 0).toValue().toText().compare(text, Qt::CaseInsensitive) != 0)
                std::abort();
    }
    if (fixture.titleCount() != 3)
        std::abort();
    return 0;
}
