#include "TypingMeasures.h"

#include "BareSqlite.h"
#include "BenchUi.h"
#include "Lazy.h"
#include "evaluations/FrmQueryComment.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QPixmap>
#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::bench {

namespace {

std::string_view codeAt(const CodeList& codes, std::size_t index) {
    const std::uint32_t begin = index == 0 ? 0 : codes.ends[index - 1];
    return std::string_view(codes.texts).substr(begin, codes.ends[index] - begin);
}

// The code of the evaluation halfway down the table: its first characters begin every code, so that
// the first keys find most of the list.
std::string codeToType(const CodeList& codes) {
    if (codes.size() == 0)
        throw std::runtime_error("the bench database has no evaluations");
    return std::string(codeAt(codes, codes.size() / 2));
}

// A key press and release of one printable character, sent to `target`.
void typeCharacter(QWidget& target, char character) {
    const QString text = QString(QChar::fromLatin1(character));
    const int key = QChar::fromLatin1(character).toUpper().unicode(); // Qt's key codes of letters and digits
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

void hideEveryPopup() {
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->hide();
}

void makeActive(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    waitUntil([&window] { return window.isActiveWindow(); }, "the window to become active", 10'000);
}

void pause(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&clock, milliseconds] { return clock.elapsed() >= milliseconds; }, "a pause");
}

// The rows of the suggestions shown, once painted; 0 when none are shown. The popup is rendered: a
// popup just shown is not on the offscreen screen yet, and a repaint would paint nothing.
Checksum paintSuggestions() {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup)
        return 0;
    const QPixmap painted = popup->grab();
    auto* list = qobject_cast<QAbstractItemView*>(popup);
    return Checksum(painted.width()) + (list && list->model() ? Checksum(list->model()->rowCount()) : 0);
}

// The moment between a window appearing and the user's first key into it, at the quickest.
constexpr int UserLooksAtTheWindowMs = 250;

// 查询工作评价 in an MDI area of its own, its code box holding the focus, as the user types into it.
class QueryWindowTyping {
public:
    // `looksMs`: how long the user looks at the window before the first key.
    explicit QueryWindowTyping(AppSession& session, int looksMs = UserLooksAtTheWindowMs)
        : session_(session) {
        area_.resize(1200, 900);
        area_.show();
        auto window = std::make_unique<evaluations::FrmQueryComment>();
        window->showIn(area_);
        code_ = &control<QComboBox>(*window.release(), "CmbCode"); // the area owns the window
        makeActive(area_);
        session_.requireNoMessages();
        pause(looksMs);
    }

    // The box empty and no suggestions shown, as before the user's first key.
    void clear() {
        hideEveryPopup();
        makeActive(area_);
        code_->setFocus(Qt::OtherFocusReason);
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(code_, &selectAll);
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(code_, &erase);
        hideEveryPopup();
        QCoreApplication::processEvents();
        session_.requireNoMessages();
    }

    // One key where the user's goes: to the suggestions while they are shown, which pass it to the box.
    Checksum typeKey(char character) {
        QWidget* popup = QApplication::activePopupWidget();
        typeCharacter(popup ? *popup : static_cast<QWidget&>(*code_), character);
        return paintSuggestions();
    }

    Checksum type(const std::string& code) {
        Checksum sum = 0;
        for (const char character : code)
            sum += typeKey(character);
        session_.requireNoMessages();
        return sum + Checksum(code_->currentText().size());
    }

private:
    AppSession& session_;
    QMdiArea area_;
    QComboBox* code_ = nullptr;
};

// The rows of a code list from `first`, `count` of them, in the order `sorted` gives.
class CodeRangeModel final : public QAbstractListModel {
public:
    CodeRangeModel(const CodeList& codes, const std::vector<std::uint32_t>& sorted)
        : codes_(codes), sorted_(sorted) {}

    void show(std::size_t first, std::size_t count) {
        beginResetModel();
        first_ = first;
        count_ = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(count_); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        const std::string_view code = codeAt(codes_, sorted_[first_ + std::size_t(index.row())]);
        return QString::fromUtf8(code.data(), qsizetype(code.size()));
    }

private:
    const CodeList& codes_;
    const std::vector<std::uint32_t>& sorted_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Suggestions as a programmer would write them for a long list: the codes sorted once ignoring letter
// case; at each key the range of those that begin with the text, found by binary search, shown in a
// popup list of rows of one height under a plain line edit.
class BareSuggestions {
public:
    explicit BareSuggestions(CodeList codes) : codes_(std::move(codes)), range_(codes_, sorted_) {
        folded_.reserve(codes_.size());
        for (std::size_t index = 0; index < codes_.size(); ++index) {
            const std::string_view code = codeAt(codes_, index);
            folded_.push_back(
                QString::fromUtf8(code.data(), qsizetype(code.size())).toCaseFolded().toStdString());
        }
        sorted_.resize(codes_.size());
        std::iota(sorted_.begin(), sorted_.end(), 0U);
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return folded_[a] < folded_[b]; });

        window_.resize(480, 375);
        edit_ = new QLineEdit(&window_);
        edit_->setGeometry(90, 10, 120, 22);
        popup_.setWindowFlags(Qt::Popup);
        popup_.setFocusPolicy(Qt::NoFocus);
        popup_.setFocusProxy(edit_);
        popup_.setUniformItemSizes(true);
        popup_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        popup_.setModel(&range_);
        QObject::connect(edit_, &QLineEdit::textEdited, &popup_,
                         [this](const QString& text) { suggest(text); });
        window_.show();
        makeActive(window_);
        edit_->setFocus(Qt::OtherFocusReason);
    }

    void clear() {
        hideEveryPopup();
        makeActive(window_);
        edit_->setFocus(Qt::OtherFocusReason);
        edit_->clear();
        range_.show(0, 0);
        QCoreApplication::processEvents();
    }

    Checksum type(const std::string& code) {
        Checksum sum = 0;
        for (const char character : code) {
            typeCharacter(*edit_, character);
            sum += paintSuggestions();
        }
        return sum + Checksum(edit_->text().size());
    }

private:
    void suggest(const QString& text) {
        const std::string prefix = text.toCaseFolded().toStdString();
        const auto first = std::partition_point(sorted_.begin(), sorted_.end(),
                                                [&](std::uint32_t index) { return folded_[index] < prefix; });
        const auto last = std::partition_point(first, sorted_.end(), [&](std::uint32_t index) {
            return std::string_view(folded_[index]).substr(0, prefix.size()) == prefix;
        });
        range_.show(std::size_t(first - sorted_.begin()), std::size_t(last - first));
        if (text.isEmpty() || first == last) {
            popup_.hide();
            return;
        }
        const int rows = int(std::min<std::ptrdiff_t>(7, last - first));
        const QPoint below = edit_->mapToGlobal(QPoint(0, edit_->height()));
        popup_.setGeometry(
            QRect(below, QSize(edit_->width(), popup_.sizeHintForRow(0) * rows + 2 * popup_.frameWidth())));
        if (!popup_.isVisible())
            popup_.show();
    }

    CodeList codes_;
    std::vector<std::string> folded_;
    std::vector<std::uint32_t> sorted_;
    CodeRangeModel range_;
    QWidget window_;
    QLineEdit* edit_ = nullptr;
    QListView popup_;
};

// The longest stall while the code is typed key by key, the event loop running between the keys as
// between a quick typist's.
double stallWhileTyping(QueryWindowTyping& typing, const std::string& code) {
    typing.clear();
    StallGauge gauge;
    return gauge.stallDuring([&typing, &code] {
        for (const char character : code) {
            typing.typeKey(character);
            pause(40);
        }
    });
}

} // namespace

void addTypingMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    const Lazy<BareSuggestions> bare(
        [&database] { return std::make_unique<BareSuggestions>(bareCodesOfEvaluations(database)); });
    const Lazy<QueryWindowTyping> window([&session] { return std::make_unique<QueryWindowTyping>(session); });
    const Lazy<std::string> code(
        [&database] { return std::make_unique<std::string>(codeToType(bareCodesOfEvaluations(database))); });
    registry.add(TimedComparison{"typing_code_evaluations",
                                 [window, code] { return window->type(*code); },
                                 [bare, code] { return bare->type(*code); },
                                 [window] { window->clear(); },
                                 {},
                                 [bare] { bare->clear(); }});
    registry.add(
        MillisecondFigure{"ui_stall_typing_ms", [window, code] { return stallWhileTyping(*window, *code); }});
    // The first keys as soon as the window has appeared, its code list still being sorted.
    registry.add(MillisecondFigure{"ui_stall_first_key_ms", [&session, code] {
                                       QueryWindowTyping window(session, 0);
                                       return stallWhileTyping(window, *code);
                                   }});
}

} // namespace quorrin::bench
