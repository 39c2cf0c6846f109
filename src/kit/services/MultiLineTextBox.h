#pragma once

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace quorrin::app {

// A multi-line text box whose value keeps the line ends it was given. Qt's text document turns
// CR LF and a lone CR into its own line break, so a stored text with CR LF would be written back
// changed although the user changed nothing. While the box shows a text unchanged, its value is that
// text exactly, whether the window set it or the user pasted it over the whole box; once it is
// edited, its line breaks are written as the given text had them.
class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    QString text() const;
    // The window's own write of a stored value.
    void setText(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    void remember(const QString& text);

    QString given_;
    QString shownForm_; // given_ as the box shows it
    QString lineEnd_ = QStringLiteral("\n");
};

} // namespace quorrin::app
