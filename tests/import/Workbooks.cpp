#include "Workbooks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <stdexcept>

namespace quorrin::test {

namespace {

QByteArray runPython(const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral(QUORRIN_OPENPYXL_PYTHON), arguments);
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        throw std::runtime_error("openpyxl failed: " + python.readAllStandardError().toStdString());
    return python.readAllStandardOutput();
}

void runMaker(const QString& path, const QStringList& arguments) {
    runPython(QStringList{QStringLiteral(QUORRIN_MAKE_WORKBOOK_SCRIPT), path} + arguments);
}

} // namespace

void makeWorkbook(const QString& path, const QJsonArray& sheets, bool date1904) {
    QTemporaryFile description;
    if (!description.open())
        throw std::runtime_error("cannot write the workbook's description");
    description.write(
        QJsonDocument(QJsonObject{{QStringLiteral("sheets"), sheets}, {QStringLiteral("date1904"), date1904}})
            .toJson());
    description.flush();
    runMaker(path, {description.fileName()});
}

void makeHandmadeWorkbook(const QString& path) {
    runMaker(path, {QStringLiteral("--handmade")});
}

void makeEmployeesWorkbook(const QString& path, int count) {
    runMaker(path, {QStringLiteral("--employees"), QString::number(count)});
}

std::vector<QStringList> readWorkbook(const QString& path) {
    const QJsonDocument dump =
        QJsonDocument::fromJson(runPython({QStringLiteral(QUORRIN_DUMP_XLSX_SCRIPT), path}));
    std::vector<QStringList> rows;
    for (const QJsonValue& row : dump.object().value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toObject().value(QStringLiteral("value")).toVariant().toString();
        rows.push_back(cells);
    }
    return rows;
}

} // namespace quorrin::test
