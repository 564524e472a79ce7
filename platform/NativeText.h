#pragma once

#include <QFile>
#include <QString>
#include <QStringView>
#include <cstddef>

// A path or a name as the system takes it, NUL-terminated. Most are plain
// ASCII and short: those are copied to the stack, with no conversion and no
// heap (asked once per item of a batch). Null for empty text and for text
// holding a NUL, which would stand for a shorter name.
template <std::size_t N> class TNativeText
{
public:
    explicit TNativeText(QStringView Text)
    {
        const qsizetype Size = Text.size();
        if (Size == 0)
            return;
        const char16_t *From = Text.utf16();
        qsizetype I = 0;
        if (Size < qsizetype(N)) {
            for (; I < Size && From[I] != 0 && From[I] < 0x80; ++I)
                FStack[I] = char(From[I]);
            if (I == Size) {
                FStack[I] = 0;
                FText = FStack;
                return;
            }
        }
        if (Text.contains(QChar(0)))
            return;
        FHeap = QFile::encodeName(Text.toString());
        FText = FHeap.constData();
    }
    TNativeText(const TNativeText &) = delete;
    TNativeText &operator=(const TNativeText &) = delete;

    const char *c_str() const { return FText; }
    bool isNull() const { return FText == nullptr; }

private:
    char FStack[N];
    QByteArray FHeap;
    const char *FText = nullptr;
};
