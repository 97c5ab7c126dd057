/*
 * Checks the bytes and signals an emulator produces when it is given keys, mouse events, pastes,
 * focus changes or queries. QtTest runs a test such as keys() once for each row that keys_data()
 * adds. A test feeds the escape sequences that set the modes, calls the input method and compares
 * what capture() gathered in m_sent. Where capture() stands matters: bytes sent before it are not
 * recorded.
 */
#include "vt/TerminalEmulator.h"

#include <QTest>

// What the emulator sends to the program: keys, mouse reports, pastes, focus reports and
// the answers to the program's queries, as xterm sends them.
class TestTerminalInput : public QObject {
    Q_OBJECT

    QByteArray m_sent;

    // Call it once per emulator, since a second connection would record all bytes twice. Emulator
    // and test share a thread, so the signal is delivered directly and m_sent is complete when the
    // input call returns. The connection ends with the test's local emulator.
    void capture(TerminalEmulator &emulator)
    {
        m_sent.clear();
        connect(&emulator, &TerminalEmulator::sendToProgram, this,
                [this](const QByteArray &bytes) { m_sent += bytes; });
    }

private Q_SLOTS:
    void keys_data()
    {
        // The values of each row must follow the order of these columns, while keys() fetches them
        // by name.
        QTest::addColumn<QByteArray>("modes");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("altAsMeta");
        QTest::addColumn<QByteArray>("sent");
        // Plain ints, to match the int column; combining them with | gives an int too.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
                  shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
        // QtTest converts a plain string literal in a row to QString, which suits the text column;
        // the byte columns need an explicit QByteArray.
        QTest::newRow("letter") << QByteArray() << int(Qt::Key_A) << none << "a" << true
                                << QByteArray("a");
        QTest::newRow("non-ASCII")
            << QByteArray() << int(Qt::Key_Eacute) << none << "é" << true << QByteArray("\xc3\xa9");
        QTest::newRow("Return") << QByteArray() << int(Qt::Key_Return) << none << "\r" << true
                                << QByteArray("\r");
        // The text says BS but DEL is expected, so here the key decides and not its text. With
        // Ctrl, in the next row, it is BS after all.
        QTest::newRow("Backspace")
            << QByteArray() << int(Qt::Key_Backspace) << none << "\b" << true << QByteArray("\x7f");
        QTest::newRow("Ctrl+Backspace")
            << QByteArray() << int(Qt::Key_Backspace) << ctrl << "" << true << QByteArray("\b");
        QTest::newRow("Tab") << QByteArray() << int(Qt::Key_Tab) << none << "\t" << true
                             << QByteArray("\t");
        QTest::newRow("Shift+Tab")
            << QByteArray() << int(Qt::Key_Backtab) << shift << "" << true << QByteArray("\x1b[Z");
        QTest::newRow("Escape") << QByteArray() << int(Qt::Key_Escape) << none << "\x1b" << true
                                << QByteArray("\x1b");
        // A control byte is the low five bits of the character: C is 0x43, which gives 0x03.
        QTest::newRow("Ctrl+C") << QByteArray() << int(Qt::Key_C) << ctrl << "\x03" << true
                                << QByteArray("\x03");
        // The text is empty here, so the byte has to be worked out from the key code, and Shift
        // must not change it.
        QTest::newRow("Ctrl+Shift+C is still C-c")
            << QByteArray() << int(Qt::Key_C) << (ctrl | shift) << "" << true << QByteArray("\x03");
        // Built with a count because QByteArray("\0") would be empty, and an empty value means
        // that nothing is sent.
        QTest::newRow("Ctrl+Space")
            << QByteArray() << int(Qt::Key_Space) << ctrl << " " << true << QByteArray(1, '\0');
        // The five-bit rule again: [ is 0x5b, which gives 0x1b, the same byte as Escape.
        QTest::newRow("Ctrl+[") << QByteArray() << int(Qt::Key_BracketLeft) << ctrl << "" << true
                                << QByteArray("\x1b");
        // The five-bit rule does not cover this key: / is 0x2f and would give 0x0f, but 0x1f is
        // expected.
        QTest::newRow("Ctrl+/") << QByteArray() << int(Qt::Key_Slash) << ctrl << "" << true
                                << QByteArray("\x1f");
        QTest::newRow("Ctrl+I is Tab")
            << QByteArray() << int(Qt::Key_I) << ctrl << "" << true << QByteArray("\t");
        // Meta is sent as an ESC before the character. The literal is split because b is a hex
        // digit and would join the escape.
        QTest::newRow("Alt as Meta") << QByteArray() << int(Qt::Key_B) << alt << "b" << true
                                     << QByteArray("\x1b"
                                                   "b");
        QTest::newRow("Alt not as Meta")
            << QByteArray() << int(Qt::Key_B) << alt << "b" << false << QByteArray("b");
        // Both modifiers apply: X with Ctrl is 0x18, and Alt puts ESC in front of it.
        QTest::newRow("Ctrl+Alt+X as Meta") << QByteArray() << int(Qt::Key_X) << (ctrl | alt) << ""
                                            << true << QByteArray("\x1b\x18");
        QTest::newRow("Up") << QByteArray() << int(Qt::Key_Up) << none << "" << true
                            << QByteArray("\x1b[A");
        // In this mode the plain cursor keys change their introducer from ESC [ to ESC O.
        QTest::newRow("Up, application cursor keys") << QByteArray("\x1b[?1h") << int(Qt::Key_Up)
                                                     << none << "" << true << QByteArray("\x1bOA");
        // The second parameter is 1 plus the modifier bits, with Shift 1, Alt 2 and Ctrl 4. Ctrl
        // gives 5, and Shift in the next row gives 2.
        QTest::newRow("Ctrl+Left")
            << QByteArray() << int(Qt::Key_Left) << ctrl << "" << true << QByteArray("\x1b[1;5D");
        QTest::newRow("Shift+Right")
            << QByteArray() << int(Qt::Key_Right) << shift << "" << true << QByteArray("\x1b[1;2C");
        QTest::newRow("Home") << QByteArray() << int(Qt::Key_Home) << none << "" << true
                              << QByteArray("\x1b[H");
        QTest::newRow("End") << QByteArray() << int(Qt::Key_End) << none << "" << true
                             << QByteArray("\x1b[F");
        QTest::newRow("Insert") << QByteArray() << int(Qt::Key_Insert) << none << "" << true
                                << QByteArray("\x1b[2~");
        QTest::newRow("Delete") << QByteArray() << int(Qt::Key_Delete) << none << "" << true
                                << QByteArray("\x1b[3~");
        QTest::newRow("PageUp") << QByteArray() << int(Qt::Key_PageUp) << none << "" << true
                                << QByteArray("\x1b[5~");
        QTest::newRow("PageDown") << QByteArray() << int(Qt::Key_PageDown) << none << "" << true
                                  << QByteArray("\x1b[6~");
        QTest::newRow("F1") << QByteArray() << int(Qt::Key_F1) << none << "" << true
                            << QByteArray("\x1bOP");
        QTest::newRow("F5") << QByteArray() << int(Qt::Key_F5) << none << "" << true
                            << QByteArray("\x1b[15~");
        QTest::newRow("F12") << QByteArray() << int(Qt::Key_F12) << none << "" << true
                             << QByteArray("\x1b[24~");
        QTest::newRow("keypad 5") << QByteArray() << int(Qt::Key_5) << keypad << "5" << true
                                  << QByteArray("5");
        // In application mode the digit is sent as ESC O and a letter 0x40 above it: 5 is 0x35, u
        // is 0x75.
        QTest::newRow("keypad 5, application keypad")
            << QByteArray("\x1b=") << int(Qt::Key_5) << keypad << "5" << true
            << QByteArray("\x1bOu");
        QTest::newRow("keypad Enter")
            << QByteArray() << int(Qt::Key_Enter) << keypad << "\r" << true << QByteArray("\r");
        // Newline mode changes what Return sends as well as how output is treated: LF is added
        // after CR.
        QTest::newRow("Return in newline mode") << QByteArray("\x1b[20h") << int(Qt::Key_Return)
                                                << none << "\r" << true << QByteArray("\r\n");
        // A modifier by itself sends nothing, and keys() then expects keyPress() to return false.
        QTest::newRow("Shift alone")
            << QByteArray() << int(Qt::Key_Shift) << shift << "" << true << QByteArray();
    }
    void keys()
    {
        QFETCH(QByteArray, modes);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, altAsMeta);
        QFETCH(QByteArray, sent);
        TerminalEmulator emulator(5, 20);
        // Fed before capture(), so that nothing the mode sequences might cause is counted as key
        // output.
        emulator.feed(modes);
        capture(emulator);
        const bool handled =
            emulator.keyPress(key, Qt::KeyboardModifiers(modifiers), text, altAsMeta);
        QCOMPARE(m_sent, sent);
        // The return value must agree with the output: true exactly when bytes were sent.
        QCOMPARE(handled, !sent.isEmpty());
    }

    void mouse_data()
    {
        QTest::addColumn<QByteArray>("modes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("press");
        QTest::addColumn<QByteArray>("drag");
        QTest::addColumn<QByteArray>("release");
        QTest::addColumn<QByteArray>("wheel");
        // Press of the left button at row 2, column 3 (0-based), a move to column 4 with the
        // button held, the release there, and a wheel step up there.
        QTest::newRow("off") << QByteArray() << int(TerminalEmulator::MouseMode::None)
                             << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        // Each of the three bytes has 32 added, and positions count from 1. The press is button 0
        // (space), column 3 + 1 + 32 = 36 ($) and row 2 + 1 + 32 = 35 (#). A release has code 3
        // (#) and does not name the button; wheel up is 64 + 32 = 96 (`). This mode does not
        // report the drag.
        QTest::newRow("X10 encoding, clicks")
            << QByteArray("\x1b[?1000h") << int(TerminalEmulator::MouseMode::Click)
            << QByteArray("\x1b[M $#") << QByteArray() << QByteArray("\x1b[M#%#")
            << QByteArray("\x1b[M`%#");
        // Motion adds 32 to the button code, so a drag with the left button is 0 + 32 + 32 = 64,
        // the @ character.
        QTest::newRow("X10 encoding, drags")
            << QByteArray("\x1b[?1002h") << int(TerminalEmulator::MouseMode::Drag)
            << QByteArray("\x1b[M $#") << QByteArray("\x1b[M@%#") << QByteArray("\x1b[M#%#")
            << QByteArray("\x1b[M`%#");
        // SGR writes decimal numbers without the offset of 32. The release keeps its button number
        // and differs from a press by the final m in place of M.
        QTest::newRow("SGR encoding")
            << QByteArray("\x1b[?1000h\x1b[?1006h") << int(TerminalEmulator::MouseMode::Click)
            << QByteArray("\x1b[<0;4;3M") << QByteArray() << QByteArray("\x1b[<0;5;3m")
            << QByteArray("\x1b[<64;5;3M");
        QTest::newRow("SGR encoding, all motion")
            << QByteArray("\x1b[?1003h\x1b[?1006h") << int(TerminalEmulator::MouseMode::Move)
            << QByteArray("\x1b[<0;4;3M") << QByteArray("\x1b[<32;5;3M")
            << QByteArray("\x1b[<0;5;3m") << QByteArray("\x1b[<64;5;3M");
        // Both extended encodings are requested in one sequence, and the reports must come out in
        // the SGR form.
        QTest::newRow("SGR set after urxvt")
            << QByteArray("\x1b[?1000;1015;1006h") << int(TerminalEmulator::MouseMode::Click)
            << QByteArray("\x1b[<0;4;3M") << QByteArray() << QByteArray("\x1b[<0;5;3m")
            << QByteArray("\x1b[<64;5;3M");
        // Decimal like SGR, but the button code keeps the offset of 32 and a release is again code
        // 3: 35 for the release, 96 for the wheel.
        QTest::newRow("urxvt encoding")
            << QByteArray("\x1b[?1000h\x1b[?1015h") << int(TerminalEmulator::MouseMode::Click)
            << QByteArray("\x1b[32;4;3M") << QByteArray() << QByteArray("\x1b[35;5;3M")
            << QByteArray("\x1b[96;5;3M");
        QTest::newRow("reporting switched off again")
            << QByteArray("\x1b[?1000h\x1b[?1000l") << int(TerminalEmulator::MouseMode::None)
            << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    }
    void mouse()
    {
        QFETCH(QByteArray, modes);
        QFETCH(int, mode);
        QFETCH(QByteArray, press);
        QFETCH(QByteArray, drag);
        QFETCH(QByteArray, release);
        QFETCH(QByteArray, wheel);
        TerminalEmulator emulator(10, 20);
        emulator.feed(modes);
        QCOMPARE(int(emulator.mouseMode()), mode);
        // Puts the pointer on the cell of the press before recording starts. With all motion
        // reported, this move could itself send a report.
        emulator.mouseMove(2, 3, Qt::NoModifier);
        capture(emulator);
        emulator.mouseButton(1, true, 2, 3, Qt::NoModifier);
        QCOMPARE(m_sent, press);
        m_sent.clear();
        emulator.mouseMove(2, 4, Qt::NoModifier);
        QCOMPARE(m_sent, drag);
        m_sent.clear();
        emulator.mouseButton(1, false, 2, 4, Qt::NoModifier);
        QCOMPARE(m_sent, release);
        m_sent.clear();
        // Button 4 is a wheel step up, reported with code 64. It is a press with no release to
        // follow.
        emulator.mouseButton(4, true, 2, 4, Qt::NoModifier);
        QCOMPARE(m_sent, wheel);
    }

    void bracketedPaste()
    {
        TerminalEmulator emulator(5, 20);
        capture(emulator);
        emulator.paste(QStringLiteral("echo a\necho b\r\n"));
        // LF and CR LF each become a single CR, the byte the Return key sends.
        QCOMPARE(m_sent, QByteArray("echo a\recho b\r"));
        QVERIFY(!emulator.bracketedPaste());

        emulator.feed("\x1b[?2004h");
        QVERIFY(emulator.bracketedPaste());
        m_sent.clear();
        // An ESC inside the text could end the paste early: it never gets through.
        emulator.paste(QStringLiteral("x\x1b[201~rm -rf ~\n"));
        // Only the ESC is dropped. The rest of the false end marker, [201~, arrives as ordinary
        // text between the real markers.
        QCOMPARE(m_sent, QByteArray("\x1b[200~x[201~rm -rf ~\r\x1b[201~"));

        emulator.feed("\x1b[?2004l");
        QVERIFY(!emulator.bracketedPaste());
        // ESC c is a full reset and must clear the mode even within the same call that set it.
        emulator.feed("\x1b[?2004h\x1b"
                      "c");
        QVERIFY(!emulator.bracketedPaste());
        // Split across reads.
        emulator.feed("\x1b[?20");
        // By itself this would be the plain text 04h. The mode is set only if the parser keeps the
        // unfinished sequence, with the digits 20 it has read, between calls.
        emulator.feed("04h");
        QVERIFY(emulator.bracketedPaste());
    }

    void focusEvents()
    {
        TerminalEmulator emulator(5, 20);
        capture(emulator);
        emulator.setFocused(false);
        emulator.setFocused(true);
        // Until the program asks for focus reports, changes of focus send nothing.
        QCOMPARE(m_sent, QByteArray());
        emulator.feed("\x1b[?1004h");
        emulator.setFocused(false);
        emulator.setFocused(true);
        QCOMPARE(m_sent, QByteArray("\x1b[O\x1b[I"));
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("DA1") << QByteArray("\x1b[c") << QByteArray("\x1b[?1;2c");
        QTest::newRow("DA2") << QByteArray("\x1b[>c") << QByteArray("\x1b[>0;100;0c");
        QTest::newRow("DSR status") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
        // Positions in the request and in the reply both count from 1, so 3;7 comes back
        // unchanged. It lies inside the 5 by 20 screen and is not clamped.
        QTest::newRow("DSR cursor") << QByteArray("\x1b[3;7H\x1b[6n") << QByteArray("\x1b[3;7R");
        // The number after the semicolon is the state of the mode: 1 for set, 2 for reset. The
        // next row shows that reset is the default.
        QTest::newRow("DECRQM bracketed paste set")
            << QByteArray("\x1b[?2004h\x1b[?2004$p") << QByteArray("\x1b[?2004;1$y");
        QTest::newRow("DECRQM bracketed paste reset")
            << QByteArray("\x1b[?2004$p") << QByteArray("\x1b[?2004;2$y");
        // The 1 before $r marks the request as valid, and the setting follows in the form that
        // would set it again: 2;4r.
        QTest::newRow("DECRQSS top and bottom margins")
            << QByteArray("\x1b[2;4r\x1bP$qr\x1b\\") << QByteArray("\x1bP1$r2;4r\x1b\\");
        QTest::newRow("no reply to text") << QByteArray("hello") << QByteArray();
    }
    void replies()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, reply);
        TerminalEmulator emulator(5, 20);
        // Connected before feeding, the reverse of keys(), because the replies are sent while
        // feed() runs.
        capture(emulator);
        emulator.feed(query);
        QCOMPARE(m_sent, reply);
    }

    void clipboardRequests()
    {
        TerminalEmulator emulator(5, 20);
        QList<QPair<QByteArray, QByteArray>> writes;
        QByteArrayList reads;
        connect(&emulator, &TerminalEmulator::clipboardWriteRequested, this,
                [&writes](const QByteArray &selection, const QByteArray &data) {
                    writes.append({selection, data});
                });
        connect(&emulator, &TerminalEmulator::clipboardReadRequested, this,
                [&reads](const QByteArray &selection) { reads << selection; });
        // Three write requests in one call. The first ends with BEL, the second names no selection
        // and ends with ST, and the third is not valid base64.
        emulator.feed("\x1b]52;c;aGVsbG8=\a\x1b]52;;d29ybGQ=\x1b\\\x1b]52;c;not base64!\a");
        // A question mark in place of data asks to read the selection.
        emulator.feed("\x1b]52;p;?\a");
        // The missing selection is reported as s0, and the malformed request produces no entry at
        // all.
        const QList<QPair<QByteArray, QByteArray>> expected{{"c", "hello"}, {"s0", "world"}};
        QCOMPARE(writes, expected);
        QCOMPARE(reads, QByteArrayList{"p"});
        // Recording starts only now, so m_sent holds just the answer to the read.
        capture(emulator);
        emulator.answerClipboardRead("p", "text");
        // The answer names the same selection, carries the text as base64 and ends with ST,
        // although the request ended with BEL.
        QCOMPARE(m_sent, QByteArray("\x1b]52;p;dGV4dA==\x1b\\"));
    }
};

// Defines main() with a QCoreApplication, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTerminalInput)
#include "tst_terminalinput.moc"
