#pragma once
// The controllers of one session in the order they are loaded, saved and checked together:
// LoadSessionOptions and SaveSessionOptions visit every controller in list order, Validate
// stops at the first that answers false (it has shown its message; later ones are not
// asked). The controllers are not owned.
#include <QList>

class TDataConvertController;

class TConvertSessionFormMapper {
public:
    void Add(TDataConvertController* controller) { m_controllers.append(controller); }
    const QList<TDataConvertController*>& Controllers() const { return m_controllers; }

    void LoadSessionOptions();
    void SaveSessionOptions();
    bool Validate();

private:
    QList<TDataConvertController*> m_controllers;
};
