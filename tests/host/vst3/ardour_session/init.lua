-- Run once in a fresh Ardour home: Ardour writes its configuration, which the scanner reads.
print("INIT")
