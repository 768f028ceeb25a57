// One copy of the program per user session. The first copy to start keeps the claim; a copy
// started after it asks the first to come to the front and then ends.
#pragma once

#include <QObject>

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(QObject* parent = nullptr) : QObject(parent) {}
    ~SingleInstance() override = default;

    // True when this is the first copy (it keeps the claim for as long as this object lives).
    // False when another copy runs: that copy has been asked to come to the front.
    virtual bool Claim() = 0;

  signals:
    // A later copy asked this one to come to the front (emitted on the UI thread).
    void ActivationRequested();
};
