#include "WindowMeasures.h"

#include "BareSqlite.h"
#include "Lazy.h"

#include "kit/windowkit/DataGrid.h"
#include "records/FrmRecord.h"
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>

namespace quorrin::bench {

namespace {

template <class Control> Control& control(QObject& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("the window has no control ") + name);
    return *found;
}

void showPage(QTabWidget& pages, const QString& caption) {
    for (int page = 0; page < pages.count(); ++page) {
        if (pages.tabText(page) == caption) {
            pages.setCurrentIndex(page);
            return;
        }
    }
    throw std::runtime_error("the window has no page " + caption.toStdString());
}

// Counts the paints of a widget, so that a measure can tell that its repaint really painted.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) : QObject(&widget) { widget.installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// Shows the area as the main window would, and FrmRecord in it; the area owns the window then.
records::FrmRecord& loadRecordWindow(QMdiArea& area) {
    area.resize(1200, 900);
    area.show();
    auto window = std::make_unique<records::FrmRecord>();
    window->showIn(area);
    return *window.release();
}

// FrmRecord loaded in an MDI area, its grid on screen on the page 信息列表.
class RecordWindow {
public:
    explicit RecordWindow(AppSession& session)
        : session_(session), window_(loadRecordWindow(area_)),
          grid_(control<app::DataGrid>(window_, "VSDateRecord")),
          refresh_(control<QPushButton>(window_, "CmdRefresh")),
          paints_(new PaintCounter(*grid_.viewport())) {
        // The measure refreshes the grid itself; the window's own ticks would only add noise.
        control<QTimer>(window_, "Tmr").stop();
        showPage(control<QTabWidget>(window_, "SSTRecord"), QStringLiteral("信息列表"));
        QCoreApplication::processEvents(); // lays the page out, so that the grid has its size
        session_.requireNoMessages();
    }

    // What one refresh of the grid costs the user: a new snapshot bound, and the rows on screen
    // painted from it.
    Checksum refreshGrid() {
        const int paintsBefore = paints_->count();
        refresh_.click();
        grid_.viewport()->repaint();
        session_.requireNoMessages();
        if (paints_->count() == paintsBefore)
            throw std::runtime_error("the grid was not painted");
        return Checksum(grid_.model()->rowCount());
    }

private:
    AppSession& session_;
    QMdiArea area_;
    records::FrmRecord& window_;
    app::DataGrid& grid_;
    QPushButton& refresh_;
    PaintCounter* paints_; // owned by the viewport
};

} // namespace

void addWindowMeasures(Registry& registry, const BenchDatabase& database, AppSession& session) {
    const Lazy<RecordWindow> window([&session] { return std::make_unique<RecordWindow>(session); });
    registry.add(TimedComparison{"timer_tick_employees", [window] { return window->refreshGrid(); },
                                 [&database] { return bareScanOfEmployees(database); }});
}

} // namespace quorrin::bench
