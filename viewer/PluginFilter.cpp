/*
 * Holds what the host hands a plug-in, its settings and its viewer window, and supplies default
 * hooks: initPlugin() does nothing and filterImage() reports 0.
 */
#include "viewer/PluginFilter.h"

#include "viewer/ViewerController.h"

PluginFilter::PluginFilter() = default;

PluginFilter::~PluginFilter() = default;

void PluginFilter::initPlugin() {}

std::int64_t PluginFilter::filterImage(const QString&)
{
    return 0;
}

ViewerController* PluginFilter::viewerController() const
{
    // The QPointer becomes null when the controller is deleted, so this can be nullptr after that
    // as well as before the first set.
    return m_viewerController;
}

QVariant PluginFilter::setting(const QString& key) const
{
    return m_settings.value(key);
}

QVariantMap PluginFilter::settings() const
{
    return m_settings;
}

void PluginFilter::setViewerController(ViewerController* viewerController)
{
    m_viewerController = viewerController;
}

void PluginFilter::setSettings(const QVariantMap& settings)
{
    m_settings = settings;
}

void PluginFilter::setSetting(const QString& key, const QVariant& value)
{
    m_settings.insert(key, value);
}
