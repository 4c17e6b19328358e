# User defaults, the Gregorian calendar, the short date formatter and the assertion handler.
target_sources(platform_core PRIVATE
  AssertionHandler.cpp AssertionHandler.h
  DateFormatter.cpp DateFormatter.h
  GregorianCalendar.cpp GregorianCalendar.h
  UserDefaults.cpp UserDefaults.h)
