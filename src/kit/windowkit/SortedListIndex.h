#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <vector>

class QAbstractItemModel;

namespace quorrin::app {

// The entries of a list model (its first column) in order ignoring letter case, so that the entries
// that begin with a text in any letter case are one range of that order, found by binary search. Each
// model has one, made on its first use and owned by the model. It follows the model's changes; a long
// list is sorted again away from the UI thread as soon as it has changed; until that order is ready a
// box asks isReady() and shows its suggestions at `ready`, so that no key typed waits for it.
class SortedListIndex final : public QObject {
    Q_OBJECT
public:
    // The index of `model`.
    static SortedListIndex& of(QAbstractItemModel& model);
    ~SortedListIndex() override;

    // A range of positions in the order ignoring letter case.
    struct Range {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    // Whether entriesBeginningWith answers without waiting for a sort: false while a long list is
    // sorted away from the UI thread (a sort that has not begun yet begins now); `ready` follows.
    bool isReady();
    // The entries that begin with `text` ignoring letter case: every entry for an empty text. Waits
    // for a sort under way.
    Range entriesBeginningWith(const QString& text);
    // The model's row at `position` of a range found since the model's last change.
    int rowAt(std::size_t position) const;

Q_SIGNALS:
    // The model has changed: ranges found before mean nothing now.
    void changed();
    // The order of the model as it now is has been sorted away from the UI thread.
    void ready();

private:
    // The model's rows in the order ignoring letter case, as they were at one change of the model.
    struct Order {
        std::uint64_t generation = 0;
        std::vector<std::uint32_t> rows; // empty where the model's own order is that order
    };

    explicit SortedListIndex(QAbstractItemModel& model);
    void modelChanged();
    void buildInTheBackground();
    void takeBuiltOrder();
    const Order& currentOrder();

    QAbstractItemModel& model_;
    std::uint64_t generation_ = 1;
    Order order_;                    // of generation 0 until first built: none
    QFutureWatcher<Order> building_; // a build away from the UI thread
    std::uint64_t buildingGeneration_ = 0;
    bool buildRunning_ = false;
    QTimer buildSoon_;
};

} // namespace quorrin::app
