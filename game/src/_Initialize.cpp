#include "_Initialize.h"

tagKIV2DOBJ* CommonImages[COMMON_IMAGE_COUNT];
