#include "metadata/exiftoolmeta.h"
