/*
 * Describes framework classes at run time through one static CRuntimeClass record per class, built
 * on first use inside the class's GetThisClass. DECLARE_DYNAMIC and IMPLEMENT_DYNAMIC give a class
 * a record with a base link and no factory. The DYNCREATE pair adds a CreateObject factory and
 * also registers the record while statics are initialized, so FromName can find it. RUNTIME_CLASS
 * reaches the record without an object, and GetRuntimeClass reaches it through one.
 */
#pragma once

// Run-time classes: the name, base and factory of a framework class, so a document template can
// create the document, frame and view classes it was given.
//
//     class CMainFrame : public CFrameWnd { DECLARE_DYNCREATE(CMainFrame) ... };
//     IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
//     new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CMyDoc), RUNTIME_CLASS(CMainFrame), ...);

class CCmdTarget;

struct CRuntimeClass
{
    // The IMPLEMENT macros set this to the stringized class name, a string literal that lasts for
    // the whole program.
    const char* m_lpszClassName;
    CCmdTarget* (*m_pfnCreateObject)(); // null for a class that cannot be created by name
    // The base is reached through its getter rather than a stored pointer, so each record can be
    // built without the base's record existing yet.
    const CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object of the class, or null when the class has no factory.
    CCmdTarget* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // A creatable class registered under name, or null.
    static const CRuntimeClass* FromName(const char* name);
};

namespace framework_detail
{
// Always returns true, so its result can initialize a namespace-scope static and make the call
// happen during static initialization.
bool RegisterRuntimeClass(const CRuntimeClass* runtimeClass);
}

// Calls the class's static getter, so it needs no object.
#define RUNTIME_CLASS(theClass) (theClass::GetThisClass())

// The override needs a virtual GetRuntimeClass in a base class. The macro also leaves the members
// after it public.
#define DECLARE_DYNAMIC(theClass)                                                                            \
public:                                                                                                      \
    static const CRuntimeClass* GetThisClass();                                                              \
    const CRuntimeClass* GetRuntimeClass() const override                                                    \
    {                                                                                                        \
        return GetThisClass();                                                                               \
    }

#define DECLARE_DYNCREATE(theClass)                                                                          \
    DECLARE_DYNAMIC(theClass)                                                                                \
    static CCmdTarget* CreateObject();

// The record has no factory, so CreateObject on it returns null, and the class is never registered
// for FromName.
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                               \
    const CRuntimeClass* theClass::GetThisClass()                                                            \
    {                                                                                                        \
        static const CRuntimeClass runtimeClass{#theClass, nullptr, &baseClass::GetThisClass};               \
        return &runtimeClass;                                                                                \
    }

// The factory uses new theClass, so the class must be default-constructible. The static bool runs
// GetThisClass and registers the record when this file's statics are initialized. Because the bool
// is named after the class, the macro can appear once per class in a file.
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                             \
    CCmdTarget* theClass::CreateObject()                                                                     \
    {                                                                                                        \
        return new theClass;                                                                                 \
    }                                                                                                        \
    const CRuntimeClass* theClass::GetThisClass()                                                            \
    {                                                                                                        \
        static const CRuntimeClass runtimeClass{#theClass, &theClass::CreateObject,                          \
                                                &baseClass::GetThisClass};                                   \
        return &runtimeClass;                                                                                \
    }                                                                                                        \
    [[maybe_unused]] static const bool s_registered##theClass =                                              \
        framework_detail::RegisterRuntimeClass(theClass::GetThisClass());
