#include "kit/windowkit/TypedTextCombo.h"

#include "ComboTyping.h"
#include "data/TextColumn.h"
#include "kit/windowkit/SortedListIndex.h"
#include "kit/windowkit/SuggestionListModel.h"
#include "kit/windowkit/TextListModel.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <random>
#include <utility>

using namespace Qt::StringLiterals;
using quorrin::test::Leave;

namespace {

// Where a combo box's list comes from: its own items, or a TextListModel given by setComboList.
enum class ListKind { Items, TextList };

quorrin::data::TextColumn columnOf(const QStringList& texts) {
    quorrin::data::TextColumn column;
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        column.append(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    return column;
}

void setList(QComboBox& combo, ListKind kind, const QStringList& entries) {
    if (kind == ListKind::Items) {
        combo.clear();
        combo.addItems(entries);
    } else {
        quorrin::app::setComboList(combo, columnOf(entries));
    }
}

// "C00000", "C00001", … : `count` codes from `first`.
QStringList codes(int first, int count, int digits = 5) {
    QStringList list;
    for (int number = first; number < first + count; ++number)
        list << u"C"_s + QString::number(number).rightJustified(digits, u'0');
    return list;
}

QStringList shuffled(QStringList list) {
    std::mt19937 random(15);
    std::shuffle(list.begin(), list.end(), random);
    return list;
}

// The entries the suggestion popup shows, top to bottom; none when it is not shown.
QStringList shownSuggestions() {
    auto* popup = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
    if (!popup || !popup->isVisible() || !popup->model())
        return {};
    QStringList texts;
    for (int row = 0; row < popup->model()->rowCount(); ++row)
        texts << popup->model()->index(row, 0).data().toString();
    return texts;
}

// A window with a typed-text combo box and a button the user can leave it for.
struct Host {
    explicit Host(ListKind kind, const QStringList& entries = {}) {
        auto* layout = new QVBoxLayout(&window);
        combo = new QComboBox(&window);
        quorrin::app::makeTypedTextCombo(*combo);
        after = new QPushButton(u"确定"_s, &window);
        layout->addWidget(combo);
        layout->addWidget(after);
        setList(*combo, kind, entries);
        window.resize(320, 120);
        window.show();
    }

    QWidget window;
    QComboBox* combo = nullptr;
    QPushButton* after = nullptr;
};

// Every worker of the global thread pool kept busy, so that work given to it waits, until release() or
// at most a few seconds: a box that waited for such work would show here as a late pause, not a hang.
class PoolHeldBusy {
public:
    PoolHeldBusy() : workers_(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int worker = 0; worker < workers_; ++worker)
            QThreadPool::globalInstance()->start([this] {
                started_.release();
                gate_.tryAcquire(1, 5000);
                ended_.release();
            });
        started_.acquire(workers_);
    }
    ~PoolHeldBusy() {
        release();
        ended_.acquire(workers_);
    }
    void release() {
        if (!std::exchange(released_, true))
            gate_.release(workers_);
    }

private:
    int workers_;
    QSemaphore started_, gate_, ended_;
    bool released_ = false;
};

} // namespace

Q_DECLARE_METATYPE(ListKind)

class TypedTextComboTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(!QApplication::activePopupWidget()); }
    void cleanup() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
    }

    // The entries suggested while a text is typed key by key: those that begin with it in any letter
    // case, in order ignoring letter case, entries equal but for letter case in the list's order.
    void suggestionsForTypedText_data() {
        QTest::addColumn<ListKind>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("suggested");
        const QStringList titles{u"Teller"_s, u"tellurium"_s, u"主任"_s, u"TEA"_s, u"Tea set"_s};
        const QStringList posts{u"主任"_s, u"柜员"_s, u"主管"_s, u"主任助理"_s, u"副主任"_s};
        const QStringList named{u"E001 张三"_s, u"E002 李四"_s, u"e001 王五"_s};
        const QStringList twins{u"abc"_s, u"ABC"_s, u"Abd"_s, u"abc"_s, u"ab"_s};
        const QStringList greek{u"Σοφία"_s, u"σπίτι"_s, u"Straße"_s};
        const QStringList signs{u"\u212Aelvin"_s, u"kilo"_s, u"Kappa"_s}; // the Kelvin sign first
        const QStringList ordered = codes(1, 120, 3);
        const QStringList longList = shuffled(codes(0, 20'000));
        for (const ListKind kind : {ListKind::Items, ListKind::TextList}) {
            const char* list = kind == ListKind::Items ? "items" : "text list";
            QTest::addRow("empty text, %s", list) << kind << titles << QString() << QStringList();
            QTest::addRow("a prefix in other letter case, %s", list)
                << kind << titles << u"tE"_s
                << QStringList{u"TEA"_s, u"Tea set"_s, u"Teller"_s, u"tellurium"_s};
            QTest::addRow("a whole entry in other letter case, %s", list)
                << kind << titles << u"TELLER"_s << QStringList{u"Teller"_s};
            QTest::addRow("a CJK prefix, %s", list)
                << kind << posts << u"主"_s << QStringList{u"主任"_s, u"主任助理"_s, u"主管"_s};
            QTest::addRow("a CJK prefix of two characters, %s", list)
                << kind << posts << u"主任"_s << QStringList{u"主任"_s, u"主任助理"_s};
            QTest::addRow("a code and a name, %s", list)
                << kind << named << u"e001 "_s << QStringList{u"E001 张三"_s, u"e001 王五"_s};
            QTest::addRow("no match, %s", list) << kind << titles << u"X"_s << QStringList();
            QTest::addRow("no match after a match, %s", list) << kind << posts << u"主X"_s << QStringList();
            QTest::addRow("the last entry, %s", list)
                << kind << ordered << u"c12"_s << QStringList{u"C120"_s};
            QTest::addRow("the last entries but one, %s", list)
                << kind << ordered << u"C11"_s << codes(110, 10, 3);
            QTest::addRow("the last entries of a shuffled list, %s", list)
                << kind << shuffled(ordered) << u"c11"_s << codes(110, 10, 3);
            QTest::addRow("the first entry, %s", list)
                << kind << ordered << u"C001"_s << QStringList{u"C001"_s};
            QTest::addRow("duplicates ignoring case, %s", list)
                << kind << twins << u"AB"_s << QStringList{u"ab"_s, u"abc"_s, u"ABC"_s, u"abc"_s, u"Abd"_s};
            QTest::addRow("exact duplicates, %s", list)
                << kind << twins << u"abc"_s << QStringList{u"abc"_s, u"ABC"_s, u"abc"_s};
            QTest::addRow("a final sigma, %s", list)
                << kind << greek << u"ς"_s << QStringList{u"Σοφία"_s, u"σπίτι"_s};
            QTest::addRow("a sign that folds to a letter, %s", list)
                << kind << signs << u"k"_s << QStringList{u"Kappa"_s, u"\u212Aelvin"_s, u"kilo"_s};
            QTest::addRow("entries alike in their first eight letters, %s", list)
                << kind << QStringList{u"abcdefghZ"_s, u"ABCDEFGHa"_s, u"abcdefgh"_s} << u"abcdefgh"_s
                << QStringList{u"abcdefgh"_s, u"ABCDEFGHa"_s, u"abcdefghZ"_s};
            QTest::addRow("a long list, %s", list) << kind << longList << u"c1999"_s << codes(19'990, 10);
        }
    }
    void suggestionsForTypedText() {
        QFETCH(ListKind, kind);
        QFETCH(QStringList, entries);
        QFETCH(QString, typed);
        QFETCH(QStringList, suggested);
        Host host(kind, entries);

        quorrin::test::typeKeyByKey(*host.combo, typed);

        QTRY_COMPARE(shownSuggestions(), suggested); // a long list's come once it is sorted
        QCOMPARE(host.combo->currentText(), typed);  // suggesting changes nothing in the box
        QStringList beginning;                       // what Qt's own comparison says
        for (const QString& entry : entries)
            if (!typed.isEmpty() && entry.startsWith(typed, Qt::CaseInsensitive))
                beginning << entry;
        QStringList shown = shownSuggestions();
        std::sort(beginning.begin(), beginning.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, beginning);
    }

    // Moving through the suggestions changes nothing; Enter on one writes exactly that entry, of the
    // letter case it has, and reports the pick; leaving the box afterwards keeps it.
    void enterPicksTheEntryMovedTo_data() {
        QTest::addColumn<ListKind>("kind");
        QTest::addColumn<int>("moves");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<int>("pickedIndex");
        for (const ListKind kind : {ListKind::Items, ListKind::TextList}) {
            const char* list = kind == ListKind::Items ? "items" : "text list";
            QTest::addRow("the first, %s", list) << kind << 1 << u"ab"_s << 4;
            QTest::addRow("one of two equal but for case, %s", list) << kind << 3 << u"ABC"_s << 1;
            QTest::addRow("the last, %s", list) << kind << 5 << u"Abd"_s << 2;
        }
    }
    void enterPicksTheEntryMovedTo() {
        QFETCH(ListKind, kind);
        QFETCH(int, moves);
        QFETCH(QString, picked);
        QFETCH(int, pickedIndex);
        Host host(kind, {u"abc"_s, u"ABC"_s, u"Abd"_s, u"abc"_s, u"ab"_s});
        QSignalSpy activated(host.combo, &QComboBox::activated);
        QSignalSpy textActivated(host.combo, &QComboBox::textActivated);

        quorrin::test::typeKeyByKey(*host.combo, u"a"_s);
        for (int move = 0; move < moves; ++move)
            quorrin::test::pressKey(*host.combo, Qt::Key_Down);
        QCOMPARE(host.combo->currentText(), u"a"_s);
        QCOMPARE(activated.count(), 0);
        quorrin::test::leaveCombo(*host.combo, Leave::ByEnter, *host.after);

        QCOMPARE(host.combo->currentText(), picked);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), pickedIndex);
        QCOMPARE(textActivated.at(0).at(0).toString(), picked);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Up on suggestions just shown goes to the last of them, which comes into view, however many they
    // are; Down then wraps around to none, and the box keeps the text typed.
    void upGoesToTheLastSuggestion_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("a few") << 12;
        QTest::newRow("more than are laid out at once") << 150'000;
    }
    void upGoesToTheLastSuggestion() {
        QFETCH(int, count);
        Host host(ListKind::TextList, codes(0, count, 6));

        quorrin::test::typeKeyByKey(*host.combo, u"c"_s);
        QTRY_VERIFY(QApplication::activePopupWidget()); // a long list's come once it is sorted
        quorrin::test::pressKey(*host.combo, Qt::Key_Up);

        auto* popup = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QCOMPARE(popup->currentIndex().row(), count - 1);
        QCOMPARE(popup->currentIndex().data().toString(), codes(count - 1, 1, 6).constFirst());
        QVERIFY(popup->viewport()->rect().contains(popup->visualRect(popup->currentIndex())));
        quorrin::test::pressKey(*host.combo, Qt::Key_Down);
        QVERIFY(!popup->currentIndex().isValid());
        QCOMPARE(host.combo->currentText(), u"c"_s);
    }

    // Keys typed while a long list is still being sorted away from the UI thread show in the box at
    // once, with no suggestion yet; the suggestions follow once the order is there, without a key.
    void keysDoNotWaitForTheListsOrder() {
        PoolHeldBusy pool; // the list's sort cannot begin
        Host host(ListKind::TextList, shuffled(codes(0, 200'000, 6)));

        quorrin::test::typeKeyByKey(*host.combo, u"c01999"_s);
        QCOMPARE(host.combo->lineEdit()->text(), u"c01999"_s);
        QCOMPARE(shownSuggestions(), QStringList());

        pool.release();
        QTRY_COMPARE(shownSuggestions(), codes(19'990, 10, 6));
        QCOMPARE(host.combo->currentText(), u"c01999"_s);
    }

    // A list that changes while its suggestions are shown: they become the new list's for the text.
    void suggestionsFollowTheList_data() {
        QTest::addColumn<ListKind>("kind");
        QTest::newRow("items") << ListKind::Items;
        QTest::newRow("text list") << ListKind::TextList;
    }
    void suggestionsFollowTheList() {
        QFETCH(ListKind, kind);
        Host host(kind, {u"主任"_s, u"柜员"_s, u"主管"_s});
        quorrin::test::typeKeyByKey(*host.combo, u"主"_s);
        QCOMPARE(shownSuggestions(), (QStringList{u"主任"_s, u"主管"_s}));

        setList(*host.combo, kind, {u"柜员"_s, u"主席"_s, u"主人"_s});

        QCOMPARE(shownSuggestions(), (QStringList{u"主人"_s, u"主席"_s}));
        quorrin::test::typeKeyByKey(*host.combo, u"柜"_s);
        QCOMPARE(shownSuggestions(), QStringList{u"柜员"_s});
    }

    // The index finds what Qt's comparison ignoring case finds, for every prefix of every entry in
    // either letter case, and keeps the entries in order ignoring case.
    void indexFindsWhatQtMatches() {
        const QStringList entries{u"Straße"_s,     u"STRASSE"_s,     u"İstanbul"_s,
                                  u"istanbul"_s,   u"ǅemal"_s,       u"ǆ"_s,
                                  u"Σίσυφος"_s,    u"ΣΊΣΥΦΟΣ"_s,     u"\U0001F600 smile"_s,
                                  u"\U00010400"_s, u"\U00010428x"_s, u"E001"_s,
                                  u"e0010"_s,      QString(),        u"员工"_s,
                                  u"员"_s};
        QStringListModel list(entries);
        quorrin::app::SortedListIndex& index = quorrin::app::SortedListIndex::of(list);
        QCOMPARE(&quorrin::app::SortedListIndex::of(list), &index); // one per model

        const auto range = index.entriesBeginningWith(QString());
        QCOMPARE(range.count, std::size_t(entries.size()));
        for (std::size_t position = 1; position < range.count; ++position) {
            const QString before = entries.at(index.rowAt(position - 1));
            const QString after = entries.at(index.rowAt(position));
            QVERIFY2(before.toCaseFolded().toUtf8() <= after.toCaseFolded().toUtf8(),
                     qPrintable(before + after));
        }
        for (const QString& entry : entries) {
            for (qsizetype length = 1; length <= entry.size(); ++length) {
                if (entry.at(length - 1).isHighSurrogate())
                    continue; // half a character: no text typed ends so
                for (const QString& prefix : {entry.left(length).toLower(), entry.left(length).toUpper()}) {
                    const auto found = index.entriesBeginningWith(prefix);
                    QList<int> rows;
                    for (std::size_t position = found.first; position < found.first + found.count; ++position)
                        rows << index.rowAt(position);
                    std::sort(rows.begin(), rows.end());
                    QList<int> expected;
                    for (int row = 0; row < entries.size(); ++row)
                        if (entries.at(row).startsWith(prefix, Qt::CaseInsensitive))
                            expected << row;
                    QVERIFY2(rows == expected, qPrintable(prefix));
                }
            }
        }
    }

    // The suggestion model is a sound model through the list's changes and its going.
    void suggestionModelIsSound() {
        auto list = std::make_unique<QStringListModel>(QStringList{u"b"_s, u"a1"_s, u"A2"_s, u"c"_s});
        quorrin::app::SuggestionListModel suggestions;
        QAbstractItemModelTester tester(&suggestions, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy listChanged(&suggestions, &quorrin::app::SuggestionListModel::listChanged);
        suggestions.setList(list.get());

        suggestions.suggestFor(u"a"_s);
        QCOMPARE(suggestions.rowCount(), 2);
        QCOMPARE(suggestions.index(1, 0).data().toString(), u"A2"_s);
        list->insertRows(0, 1);
        list->setData(list->index(0), u"a0"_s);
        QCOMPARE(suggestions.rowCount(), 0); // dropped with the change
        QVERIFY(listChanged.count() >= 1);
        suggestions.suggestFor(u"a"_s);
        QCOMPARE(suggestions.rowCount(), 3);
        QCOMPARE(suggestions.index(0, 0).data().toString(), u"a0"_s);
        suggestions.suggestFor(QString());
        QCOMPARE(suggestions.rowCount(), 0);
        suggestions.suggestFor(u"c"_s);
        list.reset();
        QCOMPARE(suggestions.rowCount(), 0);
        suggestions.suggestFor(u"c"_s);
        QCOMPARE(suggestions.rowCount(), 0);
    }

    // A TextListModel finds exact texts as any model does, wherever the search starts.
    void exactMatchAsAnyModel_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("value");
        const int exactly = int(Qt::MatchExactly);
        const int fixedCase = int(Qt::MatchFixedString | Qt::MatchCaseSensitive);
        const int fixed = int(Qt::MatchFixedString);
        for (const int flags : {exactly, fixedCase, fixed, int(Qt::MatchStartsWith)}) {
            for (const int wrap : {0, int(Qt::MatchWrap)}) {
                QTest::addRow("flags %x, first hit", flags | wrap) << (flags | wrap) << 0 << 1 << u"abc"_s;
                QTest::addRow("flags %x, from row 2, all", flags | wrap)
                    << (flags | wrap) << 2 << -1 << u"abc"_s;
                QTest::addRow("flags %x, none there", flags | wrap) << (flags | wrap) << 0 << -1 << u"x"_s;
                QTest::addRow("flags %x, no hits asked", flags | wrap)
                    << (flags | wrap) << 0 << 0 << u"abc"_s;
            }
        }
    }
    void exactMatchAsAnyModel() {
        QFETCH(int, flags);
        QFETCH(int, start);
        QFETCH(int, hits);
        QFETCH(QString, value);
        const QStringList texts{u"abc"_s, u"ABC"_s, u"x1"_s, u"abc"_s, u"员工"_s, u"abcd"_s};
        QStringListModel reference(texts);
        quorrin::app::TextListModel list;
        list.setValues(columnOf(texts));
        const auto rows = [](const QModelIndexList& found) {
            QList<int> list;
            for (const QModelIndex& index : found)
                list << index.row();
            return list;
        };

        const auto ours = list.match(list.index(start), Qt::DisplayRole, value, hits, Qt::MatchFlags(flags));
        const auto theirs =
            reference.match(reference.index(start), Qt::DisplayRole, value, hits, Qt::MatchFlags(flags));
        QCOMPARE(rows(ours), rows(theirs));
    }
};

QTEST_MAIN(TypedTextComboTest)
#include "TypedTextComboTest.moc"
