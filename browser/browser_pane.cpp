#include "browser/browser_pane.h"
