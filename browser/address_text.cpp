#include "browser/address_text.h"
