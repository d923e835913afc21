/*
 * Generates the program's entry point, which creates and runs the application object.
 */
#include "app/search_application.h"

wxIMPLEMENT_APP(TSearchApplication);
