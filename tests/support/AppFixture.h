#pragma once

// What a window test needs around the window: a fresh database file in its own application folder,
// DbConn open on it, the message boxes scripted, the end of the program recorded, and an MDI area to
// show windows in.
//
//     AppFixture app;
//     app.db.exec(u"INSERT INTO 员工职务 VALUES ('柜员')"_s);
//     FrmSomething window;
//     window.showIn(app.mdiArea());

#include "ProgramEndRecorder.h"
#include "ScriptedMessageBox.h"
#include "TestDatabase.h"

#include <QMdiArea>
#include <memory>

namespace quorrin::test {

class AppFixture {
public:
    AppFixture();
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    QMdiArea& mdiArea() { return *area_; }

    TestDatabase db;
    ScriptedMessageBox messages;
    ProgramEndRecorder programEnd;

private:
    std::unique_ptr<QMdiArea> area_;
};

} // namespace quorrin::test
