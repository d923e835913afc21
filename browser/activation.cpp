#include "browser/activation.h"
