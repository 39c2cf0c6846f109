#include "kit/services/ChineseFonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace quorrin::app {

void installChineseFonts() {
    // No KaiTi is packaged for Debian; the serif face is the nearest brush-like CJK font there is.
    // The sans face follows as a second choice where only it is installed.
    const QStringList substitutes{serifFontFamily(), uiFontFamily()};
    for (const QString& windowsName : {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                       QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi_GB2312")})
        QFont::insertSubstitutions(windowsName, substitutes);

    QFont font = QApplication::font();
    font.setFamilies({uiFontFamily(), serifFontFamily()});
    QApplication::setFont(font);
}

} // namespace quorrin::app
