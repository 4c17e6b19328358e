# What the viewer link needs of the platform. The bus tests run on a private session bus.
pelion_add_test(tst_DistributedNotificationCenter LABEL platform/core DBUS
  SOURCES tst_DistributedNotificationCenter.cpp LIBS platform_core)
pelion_add_test(tst_Workspace LABEL platform/core DBUS SOURCES tst_Workspace.cpp LIBS platform_core)
pelion_add_test(tst_MainThread LABEL platform/core SOURCES tst_MainThread.cpp LIBS platform_core)
pelion_add_test(tst_BitmapImageRep LABEL platform/core SOURCES tst_BitmapImageRep.cpp LIBS platform_core)
