#include "AppFixture.h"

#include "Database.h"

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
}

} // namespace quorrin::test
