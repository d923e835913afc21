#include "browser/message_hook.h"
