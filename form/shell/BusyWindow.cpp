#include "form/shell/BusyWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ostrel {

CBusyWindow::CBusyWindow(QWidget* mainWindow, std::function<bool()> foregroundIsOwn)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_mainWindow(mainWindow), m_foregroundIsOwn(std::move(foregroundIsOwn))
{
    if (!m_foregroundIsOwn) {
        m_foregroundIsOwn = [this] { return DefaultForegroundIsOwn(m_mainWindow); };
    }
    setObjectName(QStringLiteral("101"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::WaitCursor);

    // 214 x 46 dialog units: a centred text over a progress bar that runs without an end.
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("133"));
    m_text->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("134"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_progress);
    setFixedSize(321, 75);

    m_timer.setInterval(kTimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CBusyWindow::Tick);
}

void CBusyWindow::SetActive(bool active)
{
    m_active = active;
    // An inactive window has nothing to follow: no wake-ups for the rest of the program's life.
    if (active)
        m_timer.start();
    else
        m_timer.stop();
}

bool CBusyWindow::DefaultForegroundIsOwn(const QWidget* mainWindow)
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const QWidget* front = QApplication::activeWindow();
    if (!front)
        return false;
    return front == mainWindow ||
           front->windowTitle().left(63).startsWith(QStringLiteral("Nubrix"));
}

void CBusyWindow::SetText(const QString& text)
{
    m_text->setText(text);
}

QString CBusyWindow::Text() const
{
    return m_text->text();
}

void CBusyWindow::ShowBusy()
{
    m_progress->setValue(0);
    show();
    // Paint now: the start of work keeps the event loop busy while the window is up.
    repaint();
}

void CBusyWindow::HideBusy()
{
    hide();
}

void CBusyWindow::Tick()
{
    if (!m_active)
        return;
    if (m_foregroundIsOwn()) {
        if (isHidden()) {
            show();
            if (m_mainWindow)
                m_mainWindow->update();
        }
    } else if (isVisible()) {
        hide();
    }
    m_progress->setValue(m_progress->value() + 1);
}

} // namespace ostrel
