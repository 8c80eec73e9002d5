#pragma once

// The document window's status bar: the host keeps an index of its own here
// and places child controls on it.

#include <QStatusBar>

#include <cstdint>

class TCVStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    using QStatusBar::QStatusBar;

    int32_t InfoIndex() const { return m_InfoIndex; }
    void SetInfoIndex(int32_t index) { m_InfoIndex = index; }

private:
    int32_t m_InfoIndex = 0;
};
