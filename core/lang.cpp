#include "core/lang.h"

// Placeholder until the catalogue lands: the entry's name stands for its text.
QString LangText(std::string_view name)
{
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}
