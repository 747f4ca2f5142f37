#pragma once

#include "platform/db/session.hpp"

#include <string>

/// The program's one database session: filled and connected by the run window, disconnected
/// by the application's close step.
extern platform::db::session sqlca;

/// The bare name of the settings file shared with the administrative application.
extern std::string gs_ini_file;
/// Short name of the administrative application whose settings file is read.
extern std::string gs_app_short_name;
/// Schema version of the installation's database, set once per run while connecting.
extern std::string gs_dbversion;
