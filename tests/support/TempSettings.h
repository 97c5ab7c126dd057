#pragma once

#include <QFlags>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class Defaults;

// Settings on a file of their own in a temporary folder that goes with the fixture. Make one
// for each test function (in the test, or in init() and dropped in cleanup()) so that every
// test starts from an empty file and leaves nothing behind for the next.
class TempSettings {
public:
    enum Option {
        Plain = 0x0,
        // Registers the product's table of defaults (Settings::registerDefaults), as the
        // application does at launch.
        ProductDefaults = 0x1,
        // Makes these settings Defaults::shared() until the fixture goes; the shared ones
        // before it come back then.
        Shared = 0x2,
    };
    Q_DECLARE_FLAGS(Options, Option)

    explicit TempSettings(Options options = Plain);
    ~TempSettings();
    TempSettings(const TempSettings &) = delete;
    TempSettings &operator=(const TempSettings &) = delete;

    Defaults &defaults() const { return *m_settings; }
    Defaults *operator->() const { return m_settings.get(); }
    QString filePath() const;
    // Another file in the fixture's folder.
    QString path(const QString &name) const;
    // A settings file path in the fixture's folder that can't be written: a file stands where
    // its folder should be (removing that file frees the way). Empty if that file can't be made.
    QString unwritablePath() const;

    // The settings as a new process would read them: these and every object reopen() made
    // before write their changes to the file, then a new object reads it (with the product's
    // defaults when the fixture registers them). The fixture keeps it; the first object stays
    // in use.
    Defaults &reopen();

private:
    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<Defaults> m_settings;
    std::vector<std::unique_ptr<Defaults>> m_readers;
    Defaults *m_previousShared = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TempSettings::Options)
