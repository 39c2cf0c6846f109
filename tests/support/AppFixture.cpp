#include "AppFixture.h"

#include "kit/database/Database.h"
#include "kit/database/RunningCopyLock.h"

namespace quorrin::test {

AppFixture::AppFixture() : area_(std::make_unique<QMdiArea>()) {
    app::setApplicationFolder(db.applicationFolder());
    app::DbConn()->close();
    app::DbConn()->setConnectionString(app::connectionString());
    app::DbConn()->open();
    area_->resize(1200, 900);
    area_->show();
}

AppFixture::~AppFixture() {
    app::DbConn()->close();
    app::releaseRunningCopyLock(); // the run is over; the next fixture's file may get the same inode
}

} // namespace quorrin::test
