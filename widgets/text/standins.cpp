// Empty: every routine that once stood in here now lives with its module
// (redisplay.cpp, public.cpp, draw.cpp, posmap.cpp, cursor.cpp).  The file
// stays only while the build still lists it.
