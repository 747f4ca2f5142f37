/*
 * Defines the session and settings strings the headers declare.
 */
#include "app/globals.hpp"

platform::db::session sqlca;
std::string gs_ini_file;
std::string gs_app_short_name;
std::string gs_dbversion;
