/*
 * Makes up terminal output from random words until a wanted size is reached, either with colours
 * and several scripts or as plain ASCII. Both public functions share one generator loop and differ
 * only in its mixed flag.
 */
#include "MixedStream.h"

#include <cstring>
#include <random>

namespace {

// The ASCII words have to stay in front, because plain text picks only among the first
// asciiWordCount entries.
const char *const words[] = {
    "lorem",  "ipsum", "dolor",   "sit",    "amet",       "consectetur", "adipiscing", "elit",
    "sed",    "do",    "eiusmod", "tempor", "incididunt", "ut",          "labore",     "et",
    "dolore", "magna", "aliqua",  "Grüße",  "café",       "naïve",       "日本語",     "テキスト",
    "表示",   "🙂",  "emoji🚀",  "λx.x",   "Ωmega",
};
constexpr int wordCount = int(sizeof words / sizeof *words);
// The words before the first one outside ASCII.
constexpr int asciiWordCount = 19;

// Lines of random words until the stream holds size bytes. mixed: words of every script with
// colour and attribute changes among them, lines ended with CR LF; otherwise ASCII words only
// and LF.
QByteArray textStream(qsizetype size, unsigned seed, bool mixed)
{
    std::mt19937 random(seed);
    QByteArray stream;
    stream.reserve(size + 1024);
    // Checked only between lines, so the last line is always whole and the stream usually ends up
    // somewhat longer than size.
    while (stream.size() < size) {
        const unsigned kind = random() % 10;
        // Three lines in ten aim for 0 to 19 bytes, five for 20 to 119 and two for 150 to 449; a
        // length of 0 gives an empty line.
        const unsigned length = kind < 3   ? random() % 20
                                : kind < 8 ? 20 + random() % 100
                                           : 150 + random() % 300;
        unsigned written = 0;
        while (written < length) {
            // In mixed text 5 draws of 20 put a colour or attribute change before the word. Plain
            // text goes straight to the default with 20 and draws no number here.
            switch (mixed ? random() % 20 : 20) {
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
            const char *word = words[random() % (mixed ? wordCount : asciiWordCount)];
            stream += word;
            stream += ' ';
            // Counts UTF-8 bytes, not columns, and leaves out escape sequences: "日本語" and its
            // space count 10 but fill 7 columns.
            written += unsigned(std::strlen(word)) + 1;
        }
        // The reset keeps one line's colours from running on into the next.
        stream += mixed ? "\x1b[0m\r\n" : "\n";
    }
    return stream;
}

} // namespace

QByteArray mixedStream(qsizetype size, unsigned seed)
{
    return textStream(size, seed, true);
}

QByteArray plainStream(qsizetype size, unsigned seed)
{
    return textStream(size, seed, false);
}
