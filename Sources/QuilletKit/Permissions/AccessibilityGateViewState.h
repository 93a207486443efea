#pragma once

#include <QObject>

namespace QuilletKit {

// What the permission window shows: the request for access, or the short confirmation once it is granted.
class AccessibilityGateViewState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool granted READ isGranted WRITE setGranted NOTIFY grantedChanged)

public:
    explicit AccessibilityGateViewState(QObject *parent = nullptr);
    ~AccessibilityGateViewState() override;

    bool isGranted() const { return m_isGranted; }
    void setGranted(bool granted);

Q_SIGNALS:
    void grantedChanged();

private:
    bool m_isGranted = false;
};

} // namespace QuilletKit
