#pragma once

// The two reference-list windows: frm部门管理 (the departments, menu item "部门管理") and frm员工职务 (the
// job titles, menu item "职务管理"). Each call makes a new window object; the main window makes each
// once and keeps it for the run.

#include "lists/ListWindow.h"

#include <memory>

namespace quorrin::lists {

std::unique_ptr<ListWindow> makeFrm部门管理();
std::unique_ptr<ListWindow> makeFrm员工职务();

} // namespace quorrin::lists
