/*
 * Links a component to the engine through the game object that holds it. The engine, time and task
 * calls need m_object to be set; setEnabled and isActiveAndEnabled also work without it.
 */
#include "engine/core/component.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/registry.hpp"

namespace nl {

Component::Component() : m_life(std::make_shared<char>(0)) {}
Component::~Component() = default;

Engine& Component::engine() const { return m_object->engine(); }
Time& Component::time() const { return m_object->engine().time(); }

void Component::setEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    // The new flag is stored before the engine is told, so whatever it reads back is current.
    // Setting the same value again tells it nothing.
    if (enabled && m_object) m_object->engine().beginMayBeDue();
    if (m_object && m_object->m_live) m_object->engine().componentLiveChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_destroyed && m_object && m_object->activeInHierarchy();
}

uint32_t Component::lookUpTypeId() const { return m_typeName ? Registry::idOf(*m_typeName) : 0; }

int Component::startTask(StepTask task) { return engine().addTask(this, std::move(task)); }
void Component::stopTask(int id) { engine().stopTask(this, id); }
void Component::stopAllTasks() { engine().stopTasks(this); }

}  // namespace nl
