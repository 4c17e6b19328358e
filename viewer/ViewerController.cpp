/*
 * Keeps a window's images and the index of the one shown; the index is stored without a range
 * check, which leaves bounds to the reader.
 */
#include "viewer/ViewerController.h"

#include "viewer/ViewerImage.h"

DCMView::DCMView(QObject* parent) : QObject(parent) {}

std::int16_t DCMView::curImage() const
{
    return m_curImage;
}

void DCMView::setCurImage(std::int16_t index)
{
    m_curImage = index;
}

// The view is created as a child of the controller, so QObject deletes it along with the window.
ViewerController::ViewerController(QList<std::shared_ptr<ViewerImage>> images, QObject* parent)
    : QObject(parent), m_images(std::move(images)), m_imageView(new DCMView(this))
{
}

ViewerController::~ViewerController() = default;

const QList<std::shared_ptr<ViewerImage>>& ViewerController::fileList() const
{
    return m_images;
}

DCMView* ViewerController::imageView() const
{
    return m_imageView;
}
