#pragma once

// The fair baseline of a window's opening: the same controls built by hand with plain Qt widgets, at
// the same places, as a programmer would lay the window out without our window kit. The layout is
// taken once from the real window, painted; each baseline run builds it again from scratch.

#include "BareSqlite.h"
#include "Harness.h"

#include <QAbstractTableModel>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QTableView;
class QWidget;

namespace quorrin::bench {

// The result of one bare statement, as a programmer would hold it: every cell's text end to end in
// one string, with an end offset per cell.
class BareTable {
public:
    // Steps the statement to its end.
    explicit BareTable(data::Statement& statement);
    // One column of texts, given end to end with an end offset each.
    BareTable(std::string texts, std::vector<std::uint32_t> ends);

    int rows() const { return columns_ ? int(ends_.size() / std::size_t(columns_)) : 0; }
    int columns() const { return columns_; }
    std::string_view cell(int row, int column) const;
    const std::vector<std::string>& names() const { return names_; }
    // The bytes of the texts and their offsets: the payload a window showing this table holds.
    std::size_t bytes() const { return texts_.size() + ends_.size() * sizeof(std::uint32_t); }

private:
    int columns_ = 0;
    std::vector<std::string> names_;
    std::string texts_;
    std::vector<std::uint32_t> ends_;
};

// A read-only table model over a BareTable that it owns, each cell made into a QString when a view asks.
class BareTableModel final : public QAbstractTableModel {
public:
    BareTableModel(std::shared_ptr<const BareTable> table, QObject* parent);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const BareTable> table_;
};

// The visible controls of a painted window: kind, object name, place, caption and fixed choices.
class WindowLayout {
public:
    explicit WindowLayout(QWidget& window);

    enum class Kind {
        Label,
        LineEdit,
        TextEdit,
        Button,
        CheckBox,
        RadioButton,
        ComboBox,
        DateEdit,
        SpinBox,
        GroupBox,
        Frame,
        TabWidget,
        ItemView,
        Plain
    };
    struct Control {
        Kind kind;
        QString name;
        QRect geometry; // in the window's coordinates
        QString text;
        QStringList choices; // a combo box's fixed items, a tab widget's captions
        bool shown;          // false on a page not shown, or hidden by the window
    };

    QSize size() const { return size_; }
    const std::vector<Control>& controls() const { return controls_; }
    // The text the control of that object name showed; throws when there is none.
    QString textOf(const char* name) const;

private:
    void addChildren(const QWidget& parent, const QWidget& window);

    QSize size_;
    std::vector<Control> controls_;
};

// One window built by hand from a layout, in an MDI area as ours opens in one; the controls are found
// by the real window's object names.
class WindowReplica {
public:
    WindowReplica(const WindowLayout& layout, QMdiArea& area);
    ~WindowReplica();
    WindowReplica(const WindowReplica&) = delete;
    WindowReplica& operator=(const WindowReplica&) = delete;

    QTableView& view(const char* name) const;
    QComboBox& combo(const char* name) const;
    QLineEdit& lineEdit(const char* name) const;

    // Shows the window and paints it, as the screen would.
    Checksum showAndPaint();

private:
    QWidget* window_;      // owned by the frame
    QMdiSubWindow* frame_; // deleted with the replica
};

// Gives a view (or a combo box's drop-down, its first column) the table.
void showIn(QTableView& view, std::shared_ptr<const BareTable> table);
void showIn(QComboBox& combo, std::shared_ptr<const BareTable> table);

} // namespace quorrin::bench
