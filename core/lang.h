#pragma once

#include <QString>
#include <string_view>

// The current-language text of one catalogue entry, named as in the
// catalogue without its module prefix: LangText("err_100") is "OK" in English.
QString LangText(std::string_view name);
