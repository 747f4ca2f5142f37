#pragma once

#include "platform/values/datetime.hpp"

#include <optional>

/// The database server's current date and time ("SELECT SYSDATE FROM DUAL" on `sqlca`),
/// or the workstation's local date and time when the query reports any other result than
/// success. Null only when the database itself answers null.
std::optional<platform::datetime> f_getsystemdate();

/// The workstation's local clock, to the second.
platform::datetime workstation_now();
