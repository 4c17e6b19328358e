#pragma once

#include <QList>
#include <QObject>
#include <cstdint>
#include <memory>

class ViewerImage;

// The image view of a viewer window: which of the window's images is shown.
class DCMView : public QObject
{
    Q_OBJECT
public:
    explicit DCMView(QObject* parent = nullptr);

    // Index into the viewer's fileList() of the image shown.
    std::int16_t curImage() const;
    void setCurImage(std::int16_t index);

private:
    std::int16_t m_curImage = 0;
};

// One viewer window: the images it holds, in order, and its image view. It owns the view and shares
// the images with whoever reads them.
class ViewerController : public QObject
{
    Q_OBJECT
public:
    explicit ViewerController(QList<std::shared_ptr<ViewerImage>> images, QObject* parent = nullptr);
    ~ViewerController() override;

    // The window's image objects; fileList().value(imageView()->curImage()) is the image shown (or
    // nullptr when the index is out of range).
    const QList<std::shared_ptr<ViewerImage>>& fileList() const;
    DCMView* imageView() const;

private:
    QList<std::shared_ptr<ViewerImage>> m_images;
    DCMView* m_imageView;
};
