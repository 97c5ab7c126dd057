#include "MixedStream.h"

#include <cstring>
#include <random>

QByteArray mixedStream(qsizetype size, unsigned seed)
{
    static const char *const words[] = {
        "lorem",      "ipsum", "dolor",  "sit",   "amet",    "consectetur",
        "adipiscing", "elit",  "sed",    "do",    "eiusmod", "tempor",
        "incididunt", "ut",    "labore", "et",    "dolore",  "magna",
        "aliqua",     "Grüße", "café",   "naïve", "日本語",  "テキスト",
        "表示",       "🙂",  "emoji🚀", "λx.x",  "Ωmega",
    };
    constexpr int wordCount = int(sizeof words / sizeof *words);
    std::mt19937 random(seed);
    QByteArray stream;
    stream.reserve(size + 1024);
    while (stream.size() < size) {
        const unsigned kind = random() % 10;
        const unsigned length = kind < 3   ? random() % 20
                                : kind < 8 ? 20 + random() % 100
                                           : 150 + random() % 300;
        unsigned written = 0;
        while (written < length) {
            switch (random() % 20) {
            case 0:
                stream += "\x1b[" + QByteArray::number(30 + random() % 8) + "m";
                break;
            case 1:
                stream += "\x1b[38;5;" + QByteArray::number(random() % 256) + "m";
                break;
            case 2:
                stream += "\x1b[48;2;" + QByteArray::number(random() % 256) + ";" +
                          QByteArray::number(random() % 256) + ";" +
                          QByteArray::number(random() % 256) + "m";
                break;
            case 3:
                stream += "\x1b[0m";
                break;
            case 4:
                stream += "\x1b[1;4m";
                break;
            default:
                break;
            }
            const char *word = words[random() % wordCount];
            stream += word;
            stream += ' ';
            written += unsigned(std::strlen(word)) + 1;
        }
        stream += "\x1b[0m\r\n";
    }
    return stream;
}
