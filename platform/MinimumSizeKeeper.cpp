#include "MinimumSizeKeeper.h"

#include <QEvent>
#include <QLayout>
#include <QMetaObject>
#include <QObject>
#include <QTabWidget>
#include <QWidget>

namespace {

class MinimumSizeKeeper : public QObject {
public:
    explicit MinimumSizeKeeper(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Resize && !pending_ && tooSmall()) {
            // Once the window system's resize is through: a resize inside its own handling
            // would be overwritten.
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    if (tooSmall())
                        window_.resize(window_.size().expandedTo(window_.minimumSize()));
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool tooSmall() const
    {
        return window_.width() < window_.minimumWidth() || window_.height() < window_.minimumHeight();
    }

    QWidget& window_;
    bool pending_ = false;
};

class HiddenPagesLayout : public QObject {
public:
    explicit HiddenPagesLayout(QTabWidget& pages) : QObject(&pages), pages_(pages)
    {
        // A layout asks to be redone with an event to the widget it lays out.
        for (int i = 0; i < pages.count(); ++i) {
            QWidget* page = pages.widget(i);
            page->installEventFilter(this);
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->layout())
                    w->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::LayoutRequest)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // Qt redoes a shown one itself. A widget inside a page passes its new size on to the
        // page's layout, which asks in turn; a page is hidden on its own, and Qt takes no size
        // change of a hidden widget to its parent, so the tab widget is told.
        if (!w->isVisible() && w->layout() && w->layout()->activate() && pages_.indexOf(w) >= 0)
            pages_.updateGeometry();
        return false;
    }

private:
    QTabWidget& pages_;
};

} // namespace

void keepMinimumSize(QWidget& window)
{
    new MinimumSizeKeeper(window);
}

void keepHiddenPagesLaidOut(QTabWidget& pages)
{
    new HiddenPagesLayout(pages);
}
