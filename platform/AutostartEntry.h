// The start-with-session setting: a per-user XDG autostart entry "RUVero.desktop" that starts the
// program's own executable. The entry's existence is the setting; nothing else is stored.
#pragma once

#include <QString>

class AutostartEntry {
  public:
    // `executablePath` is the absolute path of the program the entry starts.
    explicit AutostartEntry(QString executablePath);

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset or not absolute.
    static QString Directory();
    QString FilePath() const;

    bool Exists() const;
    // Writes the entry, creating the folder when missing; replaces the file in one step.
    // On failure `failure` (when given) names the path that failed and why.
    bool Create(QString* failure = nullptr) const;
    // Deletes the entry; true when it is gone afterwards (also when it was never there).
    bool Remove(QString* failure = nullptr) const;
    // Makes the file system follow the switch: on creates the entry when it is missing (an
    // existing one is left untouched), off removes it. True when the entry now matches; otherwise
    // `failure` says which path failed and why.
    bool Apply(bool on, QString* failure = nullptr) const;

    // The entry's text.
    QByteArray Contents() const;

  private:
    QString executablePath_;
};
