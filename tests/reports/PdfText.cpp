#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace quorrin::test {

namespace {

QString run(const char* program, const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromUtf8(program), arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("%1 failed: %2")
                                    .arg(QString::fromUtf8(program),
                                         QString::fromUtf8(process.readAllStandardError()))),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Noto CJK draws an ideograph and its radical form (一 and ⼀, 门 and ⻔) with one glyph, and Qt's PDF
// writer names a glyph in the text layer by its lowest code point, the radical. Readers then see the
// radical; these are mapped back to the ideographs they stand for.
QString ideographsForRadicals(const QString& text) {
    static const QString supplement = QStringLiteral("⻔⻅⻓⻆⻋⻘⻝⻢⻜⻥⻚⻛⻉⻄⻩⻦⻬⻮⻳⻙⻰⻁⻈⻖⻌");
    static const QString ideographs = QStringLiteral("门见长角车青食马飞鱼页风贝西黄鸟齐齿龟韦龙虎讠阝辶");
    QString mapped;
    mapped.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x2F00 && c.unicode() <= 0x2FDF)
            mapped += QString(c).normalized(QString::NormalizationForm_KC);
        else if (const qsizetype at = supplement.indexOf(c); at >= 0)
            mapped += ideographs[at];
        else
            mapped += c;
    }
    return mapped;
}

} // namespace

QString pdfText(const QString& path) {
    return ideographsForRadicals(
        run(QUORRIN_PDFTOTEXT, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                path, QStringLiteral("-")}));
}

int pdfPageCount(const QString& path) {
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QUORRIN_PDFINFO, {path}));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

QStringList pdfFonts(const QString& path) {
    QStringList lines = run(QUORRIN_PDFFONTS, {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(2); // below the header and its rule
}

} // namespace quorrin::test
